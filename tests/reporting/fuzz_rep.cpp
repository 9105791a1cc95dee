// Fuzz entry of the returned error list import: any bytes read as a list and turned into the
// printed table's rows.
#include "reporting/replist.h"

#include "fuzz_app.h"

#include <QBuffer>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zk::test::fuzzApplication();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    zk::report::RepTable table;
    QString error;
    if (!zk::report::readRepLines(in, qint64(size), &table, {}, &error)) std::abort();
    const zk::Query rows = table.toQuery();
    if (rows.size() != table.size() || rows.columns().size() != 50) std::abort();
    return 0;
}
