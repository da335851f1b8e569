#pragma once

#include <gtest/gtest.h>

#include "base/Allocator.h"
#include "page/Page.h"

namespace zaririrovi::testing {

// A page of a given capacity in its own zeroed block, freed at the end of the test.
class TestPage {
public:
    explicit TestPage(const PageCapacity& capacity = PageCapacity::standard())
        : size_(capacity.pageSize()),
          memory_(static_cast<std::byte*>(pageAllocator().allocate(size_, systemPageSize))) {
        Result<Page> page = Page::init(memory_, size_, capacity);
        EXPECT_TRUE(page.ok());
        page_ = *page;
    }
    ~TestPage() { pageAllocator().deallocate(memory_, size_, systemPageSize); }
    TestPage(const TestPage&) = delete;
    TestPage& operator=(const TestPage&) = delete;

    Page& operator*() { return page_; }
    Page* operator->() { return &page_; }

private:
    uint64_t size_;
    std::byte* memory_;
    Page page_;
};

}  // namespace zaririrovi::testing
