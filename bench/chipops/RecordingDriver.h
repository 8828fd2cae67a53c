/* Control calls of the recording driver (libchipops_bench_recorder.so): a driver library that passes
 * every call on to the emulated programmer and, while recording is on, keeps a copy of each SPI frame as
 * it went out. The benchmark replays the copies straight into the emulated programmer to learn how much
 * of an operation's CPU time the emulation itself takes. */
#ifndef CHIPOPS_BENCH_RECORDING_DRIVER_H
#define CHIPOPS_BENCH_RECORDING_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The recorded frames, one after another: chip select (4 bytes), length (4 bytes, host order), bytes.
 * A batch exchange's step list is recorded the same way, its chip select marked with the flag. */
#define RECORDER_BATCH_FLAG 0x80000000u
typedef void (*RecorderStartFn)(void);
typedef const uint8_t* (*RecorderStopFn)(size_t* size);

#define RECORDER_START_SYMBOL "recorder_start"
#define RECORDER_STOP_SYMBOL "recorder_stop"

#ifdef __cplusplus
}
#endif

#endif
