// Mapping or reading a compiled dictionary file.
#include "engine/dictionary/compiled_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif


namespace morvik {

namespace {

// Reads all of a stream that cannot be mapped, growing step by step rather
// than trusting any size it announces.
template <class ReadSome>
bool read_all(ReadSome&& read_some, std::vector<std::byte>& out, IoError& error) {
    // `used` counts the bytes filled so far, while out.size() is the room allocated, at first
    // 65536 bytes.
    std::size_t used = 0;
    out.resize(1 << 16);
    for (;;) {
        // Doubling a full buffer keeps the room above zero; asked for zero bytes, a read would
        // return 0 and pass for the end of the stream.
        if (used == out.size()) out.resize(out.size() * 2);
        const long got = read_some(out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A callback that fails with errno at 0 still yields a real error code, EIO.
            error = IoError::from_errno(errno ? errno : EIO);
            return false;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    // Drops the unfilled tail: 70000 bytes read leave a buffer of 131072, cut back to 70000.
    out.resize(used);
    return true;
}

}  // namespace

std::shared_ptr<const CompiledFile> CompiledFile::copy_of(std::span<const std::byte> bytes) {
    std::shared_ptr<CompiledFile> result(new CompiledFile());
    // Held in 8-byte words so that the sections are aligned.
    result->read_.reset(new std::uint64_t[(bytes.size() + 7) / 8 + 1]);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(result->read_.get(), bytes.data(), bytes.size());
    result->data_ = reinterpret_cast<const std::byte*>(result->read_.get());
    result->size_ = bytes.size();
    return result;
}

// The OpenFile closes its handle on return; a mapping made from it stays valid without it.
std::shared_ptr<const CompiledFile> CompiledFile::open(const std::string& utf8_path, IoError& error) {
    const std::optional<OpenFile> file = OpenFile::open(utf8_path, error);
    if (!file) return nullptr;
    return of(*file, error);
}

#ifdef _WIN32

std::optional<OpenFile> OpenFile::open(const std::string& utf8_path, IoError& error) {
    // The length -1 makes n count the terminating null, so even an empty path gives 1. Malformed
    // UTF-8 gives 0 and is refused instead of being converted to some other name.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        error = IoError::from_errno(EINVAL);
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.c_str(), -1, wide.data(), n);
    // FILE_SHARE_DELETE: an install may rename a new file over this one
    // while workers still map it.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = IoError::from_errno(GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES);
        return std::nullopt;
    }
    // The key stays empty for pipes and empty files, and of() then reads them; a file of zero
    // length cannot be mapped.
    std::optional<Key> key;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
        (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0)) {
        // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5
        // give 4294967301.
        const auto wide64 = [](DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; };
        key = Key{info.dwVolumeSerialNumber, wide64(info.nFileIndexHigh, info.nFileIndexLow),
                  wide64(info.nFileSizeHigh, info.nFileSizeLow),
                  wide64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime), 0};
    }
    return OpenFile(file, key);
}

OpenFile::~OpenFile() {
    // A moved-from OpenFile holds kClosed, so the handle is closed once, by its last owner.
    if (handle_ != kClosed) CloseHandle(handle_);
}

std::shared_ptr<const CompiledFile> CompiledFile::of(const OpenFile& opened, IoError& error) {
    HANDLE file = opened.handle_;
    std::shared_ptr<CompiledFile> result(new CompiledFile());
    if (opened.key()) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (view) {
            result->mapping_ = mapping;
            result->data_ = static_cast<const std::byte*>(view);
            result->size_ = static_cast<std::size_t>((*opened.key())[2]);
            result->mapped_ = true;
            return result;
        }
        // `result` has not taken the mapping handle yet, so it is closed here before falling back
        // to reading.
        if (mapping) CloseHandle(mapping);
    }
    std::vector<std::byte> bytes;
    const bool ok = read_all(
        [&](std::byte* to, std::size_t room) -> long {
            DWORD got = 0;
            // At most 1 GiB a call, so that the count fits the callback's long, which has 32 bits
            // on Windows.
            const DWORD ask = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
            if (!ReadFile(file, to, ask, &got, nullptr)) {
                // The writer has closed its end of the pipe, which is the end of the data and no
                // failure.
                if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
                // ReadFile does not set errno, which read_all() consults; a stale EINTR there
                // would make it retry a failed read.
                errno = EIO;
                return -1;
            }
            return static_cast<long>(got);
        },
        bytes, error);
    if (!ok) return nullptr;
    return copy_of(bytes);
}

CompiledFile::~CompiledFile() {
    // Contents that were read belong to `read_` and free themselves; only a mapping needs
    // releasing by hand.
    if (mapped_) {
        UnmapViewOfFile(data_);
        CloseHandle(mapping_);
    }
}

#else

std::optional<OpenFile> OpenFile::open(const std::string& utf8_path, IoError& error) {
    const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = IoError::from_errno(errno);
        return std::nullopt;
    }
    std::optional<Key> key;
    struct stat st;
    // Empty files get no key, since mmap refuses a length of zero.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
#ifdef __APPLE__
        const struct timespec& modified = st.st_mtimespec;
#else
        const struct timespec& modified = st.st_mtim;
#endif
        // The size must stay in slot 2, where of() takes the length to map.
        key = Key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(modified.tv_sec),
                  static_cast<std::uint64_t>(modified.tv_nsec)};
    }
    return OpenFile(fd, key);
}

OpenFile::~OpenFile() {
    if (handle_ != kClosed) ::close(handle_);
}

std::shared_ptr<const CompiledFile> CompiledFile::of(const OpenFile& opened, IoError& error) {
    const int fd = opened.handle_;
    std::shared_ptr<CompiledFile> result(new CompiledFile());
    if (opened.key()) {
        const auto size = static_cast<std::size_t>((*opened.key())[2]);
        void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        // mmap reports failure as MAP_FAILED, not null. It leaves the file offset alone, so the
        // fallback below reads from the first byte.
        if (view != MAP_FAILED) {
            result->data_ = static_cast<const std::byte*>(view);
            result->size_ = size;
            result->mapped_ = true;
            return result;
        }
    }
    std::vector<std::byte> bytes;
    const bool ok = read_all(
        [&](std::byte* to, std::size_t room) -> long { return static_cast<long>(::read(fd, to, room)); }, bytes,
        error);
    if (!ok) return nullptr;
    return copy_of(bytes);
}

CompiledFile::~CompiledFile() {
    // size_ is the very length given to mmap, so the whole mapping goes.
    if (mapped_) munmap(const_cast<std::byte*>(data_), size_);
}

#endif

}  // namespace morvik
