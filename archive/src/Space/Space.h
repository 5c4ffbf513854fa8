// Space accounting of a writable archive: where new data goes (the used end), the room promised to
// files being written (reserved) and the free map of reusable areas.
//
// Every function here takes the archive's space mutex around its change, so writers of different
// files may reserve and commit while another thread holds the archive lock. A file's raw writes
// are laid down one file at a time: its first raw write claims the space mutex through
// ClaimSpaceForWriting and its commit (CommitSpace) gives that claim back.
#pragma once
#include <cstdint>

namespace Corvanta::Varko {

struct Archive;

// The bytes a stored size takes with one 16-byte MD5 after every started chunk of `chunkSize`
// bytes (none for a size of 0 or a chunk size of 0). All ones when that does not fit in 64 bits.
uint64_t Room(uint64_t storedSize, uint32_t chunkSize);

// Whether a region of `total` bytes splits exactly into data and one digest per started chunk;
// *digestBytes gets the digest part (0 for a total of 0 or no chunks).
[[nodiscard]] bool SplitRawChunkSize(int64_t total, int32_t chunkSize, int64_t* digestBytes);

// First use of the accounting (nothing when the used end is set already): the used end becomes
// the end of the header and of every existing block at or after it; the free map is rebuilt.
void InitArchiveLayout(Archive* archive, uint32_t headerSize);

// The position for `size` bytes: a fitting free area when useFreeMap, else the used end (raised to
// the backup floor first), which moves on (the reservation shrinks by the same, never below 0). Unless exact, `size` is a stored
// size and gets its raw-chunk MD5 room first. All ones when the used end would wrap.
uint64_t AllocateArchiveSpace(Archive* archive, uint64_t size, bool useFreeMap, bool exact);

// Gives back the unused tail of the newest allocation: when position + reservedSize is the used
// end, the used end becomes position + usedSize. Unless exact both are stored sizes.
void TrimLastAllocation(Archive* archive, uint64_t position, uint64_t reservedSize, uint64_t usedSize, bool exact);

// Promises room for a new file of `size` bytes; false when the archive's limits leave too little.
// Takes no lock of its own (its caller holds the archive lock), so a create never waits for a
// writer that holds the space mutex.
[[nodiscard]] bool ReserveSpace(Archive* archive, uint64_t size);

// Lowers the reservation by `amount`, never below 0.
void GiveBackReservation(Archive* archive, uint64_t amount);

// Takes the space mutex for a file's raw writes (recursive: a thread may hold several claims).
// The used end it leaves is never below the backup floor.
void ClaimSpaceForWriting(Archive* archive);

// Data given back at the end of the used space during a change (a removed last file) still
// belongs to the archive that the write-cache backup restores after a crash: new data is placed
// no lower than the floor the backup set (Archive::backupFloor).
void RaiseUsedEndToBackupFloor(Archive* archive);

// Settles a written file: the used end moves past its stored data and the reservation made at its
// creation (for `fileSize` bytes) is given back, never more than is reserved. Then the calling
// thread's claim of ClaimSpaceForWriting is released; a thread without a claim releases nothing.
void CommitSpace(Archive* archive, uint64_t storedSize, uint64_t fileSize);

// Rebuilds the free map from the blocks whose exists bit is clear: each run of such neighbours
// becomes one free area held by its first block; the others keep stored size 0.
void RebuildFreeSpaceMap(Archive* archive);

}  // namespace Corvanta::Varko
