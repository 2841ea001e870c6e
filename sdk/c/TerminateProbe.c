/* Ends its process through cashvigil_terminate_process with an application
 * alive and an exit handler registered: the process must end with code 0,
 * neither returning from the call (code 4) nor running the handler (code 3).
 * Run by the test cashvigil_c_terminate_process. */
#include "cashvigil_sdk_c.h"

#include <stdlib.h>
#include <unistd.h>

static void exit_handler(void)
{
    _exit(3);
}

int main(void)
{
    cashvigil_application* app = NULL;
    if (cashvigil_application_create(&app) != CASHVIGIL_OK || atexit(exit_handler) != 0) {
        return 2;
    }
    cashvigil_terminate_process();
}
