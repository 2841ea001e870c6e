#include "startup/GuardScope.h"

namespace launcher {

namespace {
thread_local const char* t_innermost = nullptr;
}  // namespace

GuardScope::GuardScope(const char* handlerText) : m_outer(t_innermost) { t_innermost = handlerText; }

GuardScope::~GuardScope() { t_innermost = m_outer; }

const char* GuardScope::innermost() { return t_innermost; }

}  // namespace launcher
