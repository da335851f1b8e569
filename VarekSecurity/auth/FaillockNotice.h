#pragma once

#include <string_view>

namespace VarekSecurity {

// Whether a note of the PAM conversation is the one pam_faillock shows when it refuses an account
// it has locked after too many failures ("The account is locked due to 3 failed logins."), in
// English or in the process's language. The refusal itself is a plain PAM_AUTH_ERR: this note is
// all that tells a lockout from a wrong password.
bool isFaillockNotice(std::string_view message);

}  // namespace VarekSecurity
