// The byte layout of one transaction record, shared by the sales file and the purchase files:
// writing a record at a channel's position, and reading records from a channel in large blocks.
// The file header and the choice of records are transaction_file.h's.
#pragma once

#include "sales/transaction.h"
#include "store/file_channel.h"

#include <cstdint>
#include <vector>

namespace zentova {

// Bytes of the file header: the file's counter and the number of records.
inline constexpr std::uint64_t kTransHeaderSize = 8;
// The extension version every record is written with.
inline constexpr std::uint16_t kTransExtensionVersion = 3;

// Whether records carry the extension block (VAT rules onwards): only once the files have been
// converted, which the marker "ERB" tells.
enum class TTransExtension { Absent, Present };

// Writes one record at the channel's position, always with a version-3 extension block. Lists
// longer than their count fields allow are cut, so the file stays readable.
void WriteTransRecord(TFileChannel& file, const transrec& record);

// Parses one record from bytes in memory: the number of bytes it takes, or 0 when the bytes
// end inside it.
std::size_t ParseTransRecord(const std::uint8_t* begin, const std::uint8_t* end, TTransExtension extension,
                             transrec& record);
// Whether a record looks like one the program wrote: a date from 1900 to 9999 and finite
// amounts. Where a file is damaged, this tells the next real record from bytes that happen to
// parse.
bool PlausibleTransRecord(const transrec& record);

// Whether the record at `begin` reads with an extension block exactly as WriteTransRecord makes
// it (the current version, its unused bytes zero): a sign that the layout with extension blocks
// is the file's, whatever the record holds.
bool WrittenExtensionBlock(const std::uint8_t* begin, const std::uint8_t* end);

// Whether the bytes from `begin` to `end` are one whole record exactly as the program writes
// it: with the extension block as WrittenExtensionBlock asks, and plausible.
bool ProgramsTransRecord(const std::uint8_t* begin, const std::uint8_t* end, TTransExtension extension);

// Reads records one after another from the channel's position. A record that the end of the
// file cuts short ends the reading as if the file ended before it: that is what a crash in
// the middle of an append leaves behind.
class TTransRecordReader {
public:
    TTransRecordReader(TFileChannel& file, TTransExtension extension);

    // The next record, or false at the end of the file or at a record cut short.
    bool Next(transrec& record);
    // File offsets of the last record Next returned: its first byte and the byte after it.
    std::uint64_t RecordStart() const { return m_recordStart; }
    std::uint64_t RecordEnd() const { return m_recordEnd; }
    // True once reading stopped inside a record.
    bool CutShort() const { return m_cutShort; }

private:
    // Reads more of the file behind the bytes not yet parsed; false at the end of the file.
    bool Refill();

    TFileChannel& m_file;
    TTransExtension m_extension;
    std::vector<std::uint8_t> m_buffer;
    // File offset of m_buffer[0]; bytes [m_parsed, m_filled) are not parsed yet.
    std::uint64_t m_bufferOffset = 0;
    std::size_t m_parsed = 0;
    std::size_t m_filled = 0;
    std::uint64_t m_recordStart = 0;
    std::uint64_t m_recordEnd = 0;
    bool m_cutShort = false;
};

} // namespace zentova
