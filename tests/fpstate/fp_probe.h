// What the floating-point hook and the test that installs it agree on. The
// test posts the probe message to the program's dialog, with its own thread
// id as wParam; the hook, when the program's thread takes that message from
// its queue, posts the reading message to that thread: the x87 control word
// as wParam, MXCSR as lParam.
#ifndef CALORIES_TESTS_FPSTATE_FP_PROBE_H
#define CALORIES_TESTS_FPSTATE_FP_PROBE_H

constexpr const char* kFpProbeMessage = "DailyCalories.FpProbe";
constexpr const char* kFpReadingMessage = "DailyCalories.FpReading";

#endif
