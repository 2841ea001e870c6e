/* Machine-dependent part of JNI's headers for the Windows build of the
 * launcher. jni.h comes from the installed JDK and includes this file for
 * the export macros, the calling convention and the sized integer types. */
#ifndef CASHVIGIL_WIN32_JNI_MD_H
#define CASHVIGIL_WIN32_JNI_MD_H

/* A JVM library exports its entry points from a DLL; a caller imports them. */
#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)

/* Every JNI function uses the standard Win32 calling convention (on x86-64
 * there is only one convention and the compiler ignores the keyword). */
#define JNICALL __stdcall

/* Java's int is 32 bits, its long 64 bits and its byte a signed 8-bit value,
 * whatever the width of the process. */
typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
