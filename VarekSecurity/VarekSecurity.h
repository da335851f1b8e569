#pragma once

// The security kit's public surface.
#include "VarekSecurity/comparison/ConstantTime.h"
#include "VarekSecurity/derivation/KeyDerivation.h"
#include "VarekSecurity/envelope/Envelope.h"
#include "VarekSecurity/random/SecureRandom.h"
