/* What the C sample host needs of its system, one source per system:
 * HostPlatform_posix.c (Linux, the C library) and HostPlatform_win32.c
 * (Windows: with mingw-w64's runtime, or with no C runtime at all, as the
 * host built in Microsoft's ABI links it). Every text is UTF-8. */
#ifndef CASHVIGIL_SAMPLE_HOST_PLATFORM_H
#define CASHVIGIL_SAMPLE_HOST_PLATFORM_H

#include <stddef.h>

/* The host's own main, called by the system's entry point with the program's
 * arguments in UTF-8; its result is the exit code. */
int host_main(int argc, char** argv);

/* Writes "HH:MM:SS.mmm  <who>  <text>" and a line end to standard output as
 * one piece, from any thread (cameras print from the engine's threads). */
void host_print(const char* who, const char* text);

/* One process-wide count of events: the cameras raise it from the engine's
 * threads, the host's main thread waits for it. */
void host_events_raise(void);
/* Waits until at least `count` events were raised; 0 when `milliseconds`
 * passed first, 1 otherwise. */
int host_events_wait(unsigned long count, unsigned long milliseconds);

/* The number of lines of a text file, counted as the stand-in engine reads
 * them (a last line without a line end counts); -1 when it cannot be read. */
long host_count_lines(const char* path);

#endif /* CASHVIGIL_SAMPLE_HOST_PLATFORM_H */
