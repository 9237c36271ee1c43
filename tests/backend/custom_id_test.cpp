/*
 * Checks that a device's id is made on first request, stored under kCustomIdKey, returned
 * unchanged afterwards, and replaced when the stored text is malformed.
 */
#include "backend/custom_id.h"

#include <gtest/gtest.h>

#include "platform/store/map_preference_store.h"

namespace gr {
namespace {

// The length test is needed because the character search alone would accept a shorter run of hex
// digits.
bool isHexId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceCustomId, IsMadeOnceKeptAndDifferentPerDevice) {
    MemoryPreferenceStore first, second;
    const std::string id = deviceCustomId(first);
    EXPECT_TRUE(isHexId(id)) << id;
    EXPECT_EQ(deviceCustomId(first), id);
    EXPECT_EQ(first.getString(kCustomIdKey), id);
    EXPECT_NE(deviceCustomId(second), id);
}

TEST(DeviceCustomId, AStoredValueThatIsNotAnIdIsReplaced) {
    // The last three fail on one rule each: a non-hex letter, capitals, and 34 characters instead
    // of 32.
    for (const char* stored : {"", "short", "ZZ341b850c2ef54ec05a664a0e6213ec", "2A341B850C2EF54EC05A664A0E6213EC",
                               "2a341b850c2ef54ec05a664a0e6213ec00"}) {
        SCOPED_TRACE(stored);
        MemoryPreferenceStore store;
        store.setString(kCustomIdKey, stored);
        const std::string id = deviceCustomId(store);
        EXPECT_TRUE(isHexId(id));
        EXPECT_NE(id, stored);
    }
    // A well-formed id must survive, so replacement cannot be unconditional.
    MemoryPreferenceStore kept;
    kept.setString(kCustomIdKey, "2a341b850c2ef54ec05a664a0e6213ec");
    EXPECT_EQ(deviceCustomId(kept), "2a341b850c2ef54ec05a664a0e6213ec");
}

}  // namespace
}  // namespace gr
