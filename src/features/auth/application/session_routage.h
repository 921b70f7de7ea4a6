#pragma once

#include "core/router/routes.h"

class AuthState;

// What the router reads of a session state.
SessionRoutage sessionRoutage(const AuthState &state);
