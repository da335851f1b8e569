/*
 * Checks that a property list node matches a UID reference only if it really is a UID with that
 * number. A Reference pairs an XML form with a node type, and matches needs both to agree, because
 * the XML alone cannot tell a UID from a dictionary that imitates one. The tests use the shared
 * references for 1 and 2, then references with a field removed, and at last ask for one from
 * several threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "OmbryLibrary/themes/KeyedArchiveUID.h"

using OmbryLibrary::KeyedArchiveUID;

namespace {

// Lets unique_ptr release a libplist node, children included.
struct FreeNode {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, FreeNode>;

Node uid(std::uint64_t number) {
    return Node(plist_new_uid(number));
}

// {"CF$UID": n}: what a UID looks like once written as XML and read back.
Node lookalike(std::uint64_t number) {
    Node dictionary(plist_new_dict());
    // The dictionary takes over the new number node, so only the dictionary itself needs an owner.
    plist_dict_set_item(dictionary.get(), "CF$UID", plist_new_uint(number));
    return dictionary;
}

}  // namespace

TEST(KeyedArchiveUIDTest, MatchesAUIDOfExactlyItsNumber) {
    const auto& one = KeyedArchiveUID::uid1();
    const auto& two = KeyedArchiveUID::uid2();
    const Node integerOne(plist_new_uint(1));
    const Node stringOne(plist_new_string("1"));
    const Node array(plist_new_array());
    const struct {
        const char* what;
        // A raw node that the loop wraps in a Node before the first check, so each row must hold a
        // node of its own. That is why the plain values go in as copies.
        plist_t value;
        bool matchesOne;
        bool matchesTwo;
    } cases[] = {
        {"UID 1", uid(1).release(), true, false},
        {"UID 2", uid(2).release(), false, true},
        {"UID 0", uid(0).release(), false, false},
        {"UID 3", uid(3).release(), false, false},
        {"{CF$UID: 1}", lookalike(1).release(), false, false},
        {"{CF$UID: 2}", lookalike(2).release(), false, false},
        {"integer 1", plist_copy(integerOne.get()), false, false},
        {"string 1", plist_copy(stringOne.get()), false, false},
        {"empty array", plist_copy(array.get()), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Node owned(c.value);
        EXPECT_EQ(KeyedArchiveUID::matches(c.value, one), c.matchesOne);
        EXPECT_EQ(KeyedArchiveUID::matches(c.value, two), c.matchesTwo);
    }
    EXPECT_FALSE(KeyedArchiveUID::matches(nullptr, one));
}

TEST(KeyedArchiveUIDTest, AReferenceWithAFieldAbsentMatchesNothing) {
    const auto& one = KeyedArchiveUID::uid1();
    // ASSERT, since the next line dereferences typeID.
    ASSERT_TRUE(one.xml && one.typeID);
    EXPECT_EQ(*one.typeID, PLIST_UID);
    // A UID and its look-alike write the same XML: only the type tells them apart.
    KeyedArchiveUID::Reference dictionaryShape;
    {
        // The look-alike is written inside an array because one.xml has that shape too, as the
        // comparison below shows.
        Node array(plist_new_array());
        plist_array_append_item(array.get(), lookalike(1).release());
        char* xml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(array.get(), &xml, &length);
        dictionaryShape.xml = std::string(xml, length);
        // Freed only after the string has copied the text.
        plist_to_xml_free(xml);
    }
    EXPECT_EQ(dictionaryShape.xml, one.xml);

    KeyedArchiveUID::Reference noType = one;
    noType.typeID.reset();
    KeyedArchiveUID::Reference noXML = one;
    noXML.xml.reset();
    const Node value = uid(1);
    EXPECT_TRUE(KeyedArchiveUID::matches(value.get(), one));
    EXPECT_FALSE(KeyedArchiveUID::matches(value.get(), noType));
    EXPECT_FALSE(KeyedArchiveUID::matches(value.get(), noXML));
    EXPECT_FALSE(KeyedArchiveUID::matches(value.get(), KeyedArchiveUID::Reference{}));
}

TEST(KeyedArchiveUIDTest, ReferencesAreComputedOnceForAllThreads) {
    constexpr int readers = 8;
    // Sized before the threads start, so each writes only its own element and no lock is needed.
    std::vector<const KeyedArchiveUID::Reference*> seen(readers);
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &KeyedArchiveUID::uid2(); });
    for (auto& thread : threads) thread.join();
    // Equal addresses show one shared object, whereas reference(2) below is compared by value.
    for (const auto* reference : seen) EXPECT_EQ(reference, &KeyedArchiveUID::uid2());
    EXPECT_EQ(KeyedArchiveUID::uid2(), KeyedArchiveUID::reference(2));
    EXPECT_NE(KeyedArchiveUID::uid1(), KeyedArchiveUID::uid2());
}
