// The first line of every recording, a contract that users' scripts read. Plain C++, so that
// the bench device, which replays recordings without Qt, checks the same line.
#pragma once

constexpr char kRecordingHeader[] = "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n";
