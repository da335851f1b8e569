#include <ggml.h>
#include <gtest/gtest.h>

#include "platform/local_runtime/GgufTensorTypes.h"

namespace OmbryLocalLM {
namespace {

// The model-file check reads tensor sizes from its own table (the program does not link the
// runtime): every type number must agree with the runtime it checks files for.
TEST(GgufTensorTypes, agreeWithTheRuntimesOwnTable) {
    ASSERT_EQ(GgufTensorTypes::count, static_cast<std::uint32_t>(GGML_TYPE_COUNT));
    for (std::uint32_t type = 0; type < GgufTensorTypes::count + 2; ++type) {
        SCOPED_TRACE(type);
        const auto layout = GgufTensorTypes::layout(type);
        const bool known =
            type < GGML_TYPE_COUNT && ggml_blck_size(static_cast<ggml_type>(type)) > 0;
        ASSERT_EQ(layout.has_value(), known);
        if (!known) continue;
        EXPECT_EQ(layout->elements, ggml_blck_size(static_cast<ggml_type>(type)));
        EXPECT_EQ(layout->bytes, ggml_type_size(static_cast<ggml_type>(type)));
    }
}

}  // namespace
}  // namespace OmbryLocalLM
