// The shared background pool of keychain work.
#include "VarekSecurity/keychain/BackgroundWork.h"

namespace VarekSecurity {
namespace {

constexpr std::size_t backgroundThreads = 2;

}  // namespace

asio::thread_pool& backgroundPool() {
    static asio::thread_pool pool(backgroundThreads);
    return pool;
}

}  // namespace VarekSecurity
