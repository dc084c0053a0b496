#include <gtest/gtest.h>

#include "frame/plugin.h"

TEST(PluginInfo, StableAcrossCalls) {
    PluginInfo* first = GetPluginInfo();
    PluginInfo* second = GetPluginInfo();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(L"Skylatch", second->Name);
}
