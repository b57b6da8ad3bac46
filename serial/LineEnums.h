// The line settings the serial-port component takes: plain enums, so that the configuration can
// name them without linking the port.
#pragma once

enum TBaudRate { br1200, br2400, br4800, br9600, br19200 };
enum TParityBits { prNone, prOdd, prEven };
enum TDataBits { dbSeven, dbEight };
enum TStopBits { sbOneStopBit, sbTwoStopBits };

// Bits a second; 9600 for a value outside the enum.
constexpr int BaudRateValue(TBaudRate rate)
{
    switch (rate) {
    case br1200: return 1200;
    case br2400: return 2400;
    case br4800: return 4800;
    case br9600: return 9600;
    case br19200: return 19200;
    }
    return 9600;
}
