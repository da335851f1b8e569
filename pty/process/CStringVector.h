#pragma once

#include <string>
#include <vector>

namespace TermPTY {

// NUL-terminated copies of strings and the null-ended vector of pointers into them, as exec and
// spawn take their arguments and environment.
class CStringVector {
  public:
    void add(std::string text) { storage_.push_back(std::move(text)); }
    char* const* data() {
        pointers_.clear();
        for (auto& text : storage_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

  private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

}  // namespace TermPTY
