// The sentence an alert shows for any error: the application's own errors carry their sentence;
// a raw system error gives the system's sentence for its code, not its internal form.
#pragma once

#include <exception>
#include <string>

namespace OmbryLibrary {

std::string describeError(const std::exception& error);
// An error caught as an exception_ptr; something that is not an exception reads "Unknown error.".
std::string describeError(std::exception_ptr error);

}  // namespace OmbryLibrary
