#include "log_file_store.h"

#include <cstdio>
#include <memory>

#include "log_format.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The last at most maxBytes bytes of the file.
bool ReadTail(const std::string& path, size_t maxBytes, std::string& out)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < 0) return false;
    const size_t keep = static_cast<size_t>(size) < maxBytes ? static_cast<size_t>(size) : maxBytes;
    if (std::fseek(f.get(), size - static_cast<long>(keep), SEEK_SET) != 0) return false;
    out.resize(keep);
    return keep == 0 || std::fread(out.data(), 1, keep, f.get()) == keep;
}

bool WriteAndClose(FilePtr f, const std::string& bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
    // fclose flushes; its failure is a failed write too.
    return std::fclose(f.release()) == 0;
}

} // namespace

bool AppendLogRecord(const std::string& path, const std::string& record, size_t sizeLimit)
{
    {
        // The file is opened once for a record that fits, as most do.
        FilePtr f(std::fopen(path.c_str(), "ab"));
        if (!f) return false;
        const long size = std::fseek(f.get(), 0, SEEK_END) == 0 ? std::ftell(f.get()) : -1;
        const size_t current = size > 0 ? static_cast<size_t>(size) : 0;
        if (sizeLimit == 0 || current + record.size() <= sizeLimit)
            return WriteAndClose(std::move(f), record);
    }

    // Too big: keep the newest part of the old content plus the new record.
    // The tail read may begin inside a record; KeepNewestBytes then starts
    // the kept part at the next record boundary.
    std::string content;
    if (record.size() < sizeLimit && !ReadTail(path, sizeLimit, content)) return false;
    content += record;
    FilePtr f(std::fopen(path.c_str(), "wb"));
    return f && WriteAndClose(std::move(f), KeepNewestBytes(content, sizeLimit));
}
