// Splits a synthetic 100 MB multipart download answer ("Content-ID" spelling, 16 KiB pieces as
// libcurl hands them over) into its file and prints the CPU time it took.
#include "internal.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main() {
    const size_t size = size_t(100) << 20;
    const std::string d = "--MIMEBoundaryurn_uuid_0123456789";
    std::string head =
        d + "\r\nContent-Type: text/xml; charset=UTF-8\r\n\r\n<env:Envelope/>\r\n" + d +
        "\r\nContent-Type: application/octet-stream\r\nContent-ID: <FOG_HIBALISTA.REP>\r\n\r\n";
    std::string tail = "\r\n" + d + "--\r\n";
    std::string block(16384, '\0');
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = char((k * 7919) & 0xff); // binary, with NULs and CR LF pairs

    fs::path dir = fs::temp_directory_path() / ("dorvat-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    double t0 = cpu_seconds();
    {
        dorvat::ReceiveBuffer rb(dorvat::Mode::Download, (dir / "T_").string());
        rb.feed(head.data(), head.size());
        for (size_t sent = 0; sent < size; sent += block.size())
            rb.feed(block.data(), std::min(block.size(), size - sent));
        rb.feed(tail.data(), tail.size());
        rb.finish();
    }
    double cpu = cpu_seconds() - t0;
    uintmax_t written = fs::file_size(dir / "T_<FOG_HIBALISTA.REP>");
    std::printf("download splitter: %zu MB attachment, %ju bytes written, %.3f s CPU\n", size >> 20, written,
                cpu);
    fs::remove_all(dir);
    return written == size ? 0 : 1;
}
