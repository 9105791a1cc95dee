// Every seed of the fuzz corpus through the fuzz entry, as an ordinary test.
#include "fuzz_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(DorvatCorpus, EverySeedRunsThroughEveryParseMode) {
    size_t seeds = 0;
    for (const auto& entry : fs::directory_iterator(DORVAT_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(dorvat_fuzz_input(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}
