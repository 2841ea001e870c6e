/* A "camera" of the C sample host: a table of the C face's camera callbacks
 * that prints everything the library passes to it and counts the texts (as
 * events of HostPlatform.h, which the host's main thread waits for). */
#ifndef CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H
#define CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H

#include "cashvigil_sdk_c.h"

/* The user pointer of a subscription: the name the camera prints under. */
typedef struct ConsoleCamera {
    const char* name;
} ConsoleCamera;

/* The same table serves every ConsoleCamera. */
extern const cashvigil_camera_callbacks console_camera_callbacks;

#endif /* CASHVIGIL_SAMPLE_CONSOLE_CAMERA_H */
