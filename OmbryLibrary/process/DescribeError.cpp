/*
 * Reduces an error to one sentence; the pointer overload rethrows to recover the exception's type,
 * then hands it to the reference overload.
 */
#include "OmbryLibrary/process/DescribeError.h"

#include <system_error>

namespace OmbryLibrary {

std::string describeError(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
    return error.what();
}

std::string describeError(std::exception_ptr error) {
    try {
        // Rethrowing a null pointer is undefined, so null falls through to the fallback sentence.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describeError(caught);
    } catch (...) {
    }
    return "Unknown error.";
}

}  // namespace OmbryLibrary
