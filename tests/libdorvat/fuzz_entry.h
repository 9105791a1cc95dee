// One input through the answer scanner in every parse mode and through the download splitter.
#pragma once

#include <cstddef>
#include <cstdint>

int dorvat_fuzz_input(const uint8_t* data, size_t size);
