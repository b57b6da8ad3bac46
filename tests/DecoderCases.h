// Lines and what the decoder makes of them, in both framings: the one table of decoding rules.
// The decoder's test checks every rule against it; the window's test feeds the same lines
// through the window and checks that the controls show what the decoder said.
#pragma once

#include "acquisition/Decoder.h"

#include <QByteArray>
#include <QList>

#include <cfloat>
#include <climits>

struct TDecoderCase
{
    const char *name;
    int singlePackets;      // the framing switch: 0 multi-field, 1 single packets, else damaged
    QByteArray line;
    QByteArray tags;        // channels of the readings, in order
    QList<double> values;   // scaled by DecoderCaseConfig's multipliers
    QList<int> positions;   // needle positions handed to the meters
    int linePanel;          // panel that shows the whole line, -1: none
    bool packet;            // panel 5 shows the line
};

// VMult 0.1, the other multipliers 1.
inline TConfigData DecoderCaseConfig(int singlePackets)
{
    TConfigData config;
    config.SetV(0, 0, 0.1, 0);
    config.SetA(0, 0, 1.0, 0);
    config.SetR(0, 0, 1.0, 0);
    config.SetC(0, 0, 1.0, 0);
    config.SetSinglePackets(uint8_t(singlePackets));
    return config;
}

inline QList<TDecoderCase> DecoderCases()
{
    using D = QList<double>;
    using I = QList<int>;
    return {
        // single-packet framing
        {"S: V scaled", 1, "V00123", "V", D{12.3}, I{12}, 1, false},
        {"S: A", 1, "A00045", "A", D{45}, I{45}, 2, false},
        {"S: R", 1, "R01800", "R", D{1800}, I{1800}, 3, false},
        {"S: C", 1, "C00025", "C", D{25}, I{25}, 4, false},
        {"S: C below a meter's range", 1, "C-0030", "C", D{-30}, I{-30}, 4, false},
        {"S: lower case", 1, "v00123", "", D{}, I{}, -1, false},
        {"S: short value", 1, "A12", "A", D{12}, I{12}, 2, false},
        {"S: tag alone", 1, "A", "A", D{0}, I{0}, 2, false},
        {"S: space and point", 1, "A 12.5", "A", D{12.5}, I{12}, 2, false},
        {"S: negative truncates up", 1, "A-01.5", "A", D{-1.5}, I{-1}, 2, false},
        {"S: only five characters", 1, "A123456", "A", D{12345}, I{12345}, 2, false},
        {"S: rest of the line shown", 1, "V123456", "V", D{1234.5}, I{1234}, 1, false},
        {"S: P packet", 1, "P12345", "", D{}, I{}, -1, true},
        {"S: P later in the line", 1, "xP1", "", D{}, I{}, -1, false},
        {"S: empty line", 1, "", "", D{}, I{}, -1, false},
        {"S: multi-field line", 1, "V00123A00045", "V", D{12.3}, I{12}, 1, false},
        // a value beyond a double is infinite: taken as the largest finite double
        {"S: overflow", 1, "A9e999", "A", D{DBL_MAX}, I{INT_MAX}, 2, false},
        // multi-field framing
        {"M: four fields", 0, "V00123A00045R01800C00025", "VARC", D{12.3, 45, 1800, 25}, I{12, 45, 1800, 25}, 6, false},
        {"M: order V A R C", 0, "A00045V00123", "VA", D{12.3, 45}, I{12, 45}, 6, false},
        {"M: first occurrence only", 0, "V00010V00020", "V", D{10 * 0.1}, I{1}, 6, false},
        {"M: value runs into a tag", 0, "V12A34", "VA", D{12 * 0.1, 34}, I{1, 34}, 6, false},
        {"M: tag ends the line", 0, "xxC", "C", D{0}, I{0}, 6, false},
        {"M: empty line", 0, "", "", D{}, I{}, 6, false},
        {"M: P packet", 0, "P12345", "", D{}, I{}, 6, true},
        {"M: P with readings", 0, "R00007P1", "R", D{7}, I{7}, 6, true},
        {"M: lower-case tags", 0, "v1a2r3c4p5", "", D{}, I{}, 6, false},
        // neither framing
        {"damaged switch", 2, "V00123P1", "", D{}, I{}, -1, false},
        {"damaged switch 255", 255, "V00123", "", D{}, I{}, -1, false},
    };
}
