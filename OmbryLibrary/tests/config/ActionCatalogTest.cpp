/*
 * Checks a catalog of actions from construction to search and serialisation. The constructor
 * decides which descriptors are kept, matching() then filters and orders those, and a descriptor
 * must survive the trip to JSON text and back unchanged.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/config/ActionCatalog.h"

using OmbryLibrary::ActionCatalog;
using OmbryLibrary::ActionDescriptor;

namespace {

// Reduces descriptors to their identifiers in the order given, so one comparison covers both
// membership and order.
std::vector<std::string> ids(const std::vector<ActionDescriptor>& descriptors) {
    std::vector<std::string> result;
    for (const auto& each : descriptors) result.push_back(each.id);
    return result;
}

}  // namespace

TEST(ActionCatalogTest, KeepsTheFirstOfEachIdentifier) {
    // The entry with an empty identifier is dropped, and the second "a" loses to the first, which
    // is why the title stays "Split Right".
    const ActionCatalog catalog({{"a", "Split Right", "Pane", "⌘D"},
                                 {"", "Nameless", "Pane", ""},
                                 {"a", "Other", "Pane", ""},
                                 {"b", "Close", "Pane", ""}});
    EXPECT_EQ(ids(catalog.actions), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(catalog.actions[0].title, "Split Right");
    // A query of blanks counts as no query and lists everything in catalog order.
    EXPECT_EQ(ids(catalog.matching("   ")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(catalog.matching("zzz").empty());
}

TEST(ActionCatalogTest, OrdersByScoreThenTitle) {
    // Two entries hold the word only in their shortcut or identifier, and neither may be found, so
    // the search covers title and category alone. Alpha was added after Zeta but comes first, as
    // their categories score the same.
    const ActionCatalog catalog({{"split", "Split Right", "Pane", "D"},
                                 {"zeta", "Zeta", "Split", ""},
                                 {"alpha", "Alpha", "Split", ""},
                                 {"shortcut", "Nothing", "Here", "split"},
                                 {"user:split", "Other", "Things", ""}});
    // Title matches weigh 3/2; category matches count as they are; equal scores order by title.
    EXPECT_EQ(ids(catalog.matching("split")), (std::vector<std::string>{"split", "alpha", "zeta"}));
}

TEST(ActionCatalogTest, DescriptorSerialisesWithItsKeysInOrder) {
    const ActionDescriptor descriptor{"user:x", "X", "My Actions", ""};
    // Compared as text, because key order would be lost in a comparison of JSON objects.
    EXPECT_EQ(descriptor.toJSON().dump(),
              R"({"id":"user:x","title":"X","category":"My Actions","shortcut":""})");
    EXPECT_EQ(ActionDescriptor::fromJSON(nlohmann::json::parse(descriptor.toJSON().dump())),
              descriptor);
    // A missing field is an error and is not filled with a default.
    EXPECT_ANY_THROW(ActionDescriptor::fromJSON(nlohmann::json::parse(R"({"id":"x"})")));
}
