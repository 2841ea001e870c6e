// ACE_Future<T> for the notifier. Its template code (compiled in our
// translation units) trips GCC's -Wnull-dereference on an observer list it
// checks for null itself; the warning is silenced for ACE's lines only.
#ifndef CASHVIGIL_ACE_FUTURE_H
#define CASHVIGIL_ACE_FUTURE_H

#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
#include <ace/Future.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

#endif  // CASHVIGIL_ACE_FUTURE_H
