// libFuzzer entry for the answer scanner and the download splitter.
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dorvat_fuzz_input(data, size);
}
