#pragma once

// The security kit's public surface.
#include "comparison/ConstantTime.h"
#include "derivation/KeyDerivation.h"
#include "envelope/Envelope.h"
#include "random/SecureRandom.h"
