// A small mutation driver for the fuzz entries (LLVMFuzzerTestOneInput), so that every build runs
// them for a bounded time without libFuzzer: every seed of the corpus folders first, then inputs
// made from them by a fixed-seed random sequence of byte flips, insertions, deletions, repeated
// pieces, cuts and splices of two seeds. A crash or a sanitizer report ends the run (a failed
// test); the same --seed and --runs repeat the same inputs.
//   fuzz_NAME [--seconds N | --runs N] [--seed S] [--max-len BYTES] CORPUS_DIR...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kInteresting[] = {"\n",    "\r\n", "\0", "\xff", "<",        ">",        "</",  "\"",
                                    "&amp;", "--",   "\\", "../",  "00000000", "\xc5\x90", "\xd5"};

void mutate(Bytes& b, const std::vector<Bytes>& seeds, std::mt19937_64& rnd, size_t maxLen) {
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rnd() % n); };
    const int steps = 1 + int(rnd() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rnd() % 8) {
        case 0: // flip a bit
            if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (rnd() % 8));
            break;
        case 1: // a random byte
            if (!b.empty()) b[pick(b.size())] = uint8_t(rnd());
            break;
        case 2: { // insert a telling piece
            const char* piece = kInteresting[pick(std::size(kInteresting))];
            const size_t len = std::max<size_t>(1, std::strlen(piece));
            b.insert(b.begin() + long(pick(b.size() + 1)), piece, piece + len);
            break;
        }
        case 3: { // delete a run
            if (b.empty()) break;
            const size_t at = pick(b.size());
            b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + pick(64))));
            break;
        }
        case 4: { // repeat a piece
            if (b.empty()) break;
            const size_t at = pick(b.size()), len = std::min(b.size() - at, 1 + pick(256));
            const Bytes piece(b.begin() + long(at), b.begin() + long(at + len));
            const size_t times = 1 + pick(16);
            for (size_t t = 0; t < times; ++t)
                b.insert(b.begin() + long(pick(b.size() + 1)), piece.begin(), piece.end());
            break;
        }
        case 5: // cut the end off
            b.resize(pick(b.size() + 1));
            break;
        case 6: { // splice another seed in
            const Bytes& other = seeds[pick(seeds.size())];
            if (other.empty()) break;
            const size_t from = pick(other.size());
            const size_t len = std::min(other.size() - from, 1 + pick(512));
            b.insert(b.begin() + long(pick(b.size() + 1)), other.begin() + long(from),
                     other.begin() + long(from + len));
            break;
        }
        default: { // a number at its limits
            if (b.size() < 4) break;
            const uint32_t v[] = {0, 0xffffffffu, 0x7fffffffu, 0x80000000u, 1};
            const uint32_t x = v[pick(std::size(v))];
            std::memcpy(&b[pick(b.size() - 3)], &x, 4);
            break;
        }
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    uint64_t seed = 26;
    size_t maxLen = 1 << 16;
    unsigned long long limit = 0; // runs at most; none: as many as the time allows
    std::vector<std::filesystem::path> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            limit = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--max-len" && i + 1 < argc)
            maxLen = std::strtoull(argv[++i], nullptr, 10);
        else
            dirs.emplace_back(a);
    }
    std::vector<Bytes> seeds;
    for (const auto& dir : dirs) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end()); // the same order on every machine
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in the corpus folders\n");
        return 2;
    }
    for (const Bytes& s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    std::mt19937_64 rnd(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long long runs = 0;
    Bytes input;
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    while (limit ? runs < limit : std::chrono::steady_clock::now() < end) {
        // Every 64 steps from a seed again, else on from the last input.
        if (runs % 64 == 0) input = seeds[rnd() % seeds.size()];
        mutate(input, seeds, rnd, maxLen);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%zu seeds and %llu made-up inputs, no failure\n", seeds.size(), runs);
    return 0;
}
