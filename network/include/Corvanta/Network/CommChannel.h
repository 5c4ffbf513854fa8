// The message channel to a controlling agent process: request and reply messages of a fixed
// 52-byte header and an optional payload over a stream socket, framed as a 4-byte length (52) and
// the header, then, when the header names a payload, a 4-byte length and the payload. Every
// integer is in the sending host's byte order, which byte 0 of the header tells.
//
// CVcc is the channel. Its sending side frames messages, hands out reply slots to messages that
// want an answer and waits for the answer; its receiving side (Receive, run on a thread of the
// owner's) reads the peer's frames, stores each answer in the buffer of the slot that waits for
// it and frees the slot. A client channel has one socket of its own (Connect, or a connected one
// adopted); a server channel sends to one of its clients, named on each send.
//
// Threads: every member may be called from any thread. Sending and the slots are serialised by
// the channel's lock; a waiter waits without it. An answer is stored and its slot freed under the
// lock, and a waiter that gives up frees its slot under the same lock, so no answer is ever
// written into the buffer of a waiter that has returned. Time-outs run on the monotonic clock.
#pragma once
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Corvanta::CommChannel {

// Compile-time on this platform.
constexpr bool IsBigEndianHost() { return std::endian::native == std::endian::big; }

// The header, exactly as it goes on the wire.
struct Message {
  uint8_t byteOrder;       // the sender's IsBigEndianHost
  uint8_t flags;           // kFlagReplyWanted, kFlagKeepId
  uint16_t reserved2;
  uint32_t type;
  uint32_t parameter1;
  uint32_t parameter2;
  uint32_t reserved16;
  uint32_t parameter3;
  uint32_t parameter4;
  uint32_t parameter5;
  uint32_t reserved32;
  int32_t id;
  uint32_t reserved40;
  uint32_t payloadLength;  // 0: no payload
  uint32_t payloadAddress; // always sent as 0: an address of this process means nothing elsewhere
};
static_assert(sizeof(Message) == 52 && offsetof(Message, id) == 36 && offsetof(Message, payloadAddress) == 48);

constexpr uint8_t kFlagReplyWanted = 1;
constexpr uint8_t kFlagKeepId = 2;  // the message answers a request and carries its id

// The installer's messages and the agent's answer.
constexpr uint32_t kMessageAsk = 0x8002;
constexpr uint32_t kMessageProgress = 0x8003;
constexpr uint32_t kMessageText = 0x8004;
constexpr uint32_t kMessageAnswer = 0x7001;  // parameter 1 = 0: yes

// The last error.
constexpr int32_t kErrorNone = 0;
constexpr int32_t kErrorNoReply = 1;     // the reply did not come in time, or the peer is gone
constexpr int32_t kErrorSendFailed = 3;
constexpr int32_t kErrorNoSocket = 5;    // a server channel given no socket
constexpr int32_t kErrorNoFreeSlot = 6;

// The event a failed send reports to the handler.
constexpr int32_t kEventSendFailed = 0;

class CVcc {
 public:
  enum Mode : int32_t { kServer = 0, kClient = 1 };
  struct Options {
    int32_t slotCount = 16;
    uint32_t replyTimeoutMs = 30000;
    uint32_t sendTimeoutMs = 5000;  // a send that cannot go on for this long has failed
  };
  // Called (argument, event) under the handler's own mutex; the result is not used.
  using EventHandler = bool (*)(uintptr_t argument, int32_t event);

  explicit CVcc(Mode mode);
  CVcc(Mode mode, const Options& options);
  // Closes the channel; the owner has ended the thread that runs Receive before.
  virtual ~CVcc();
  CVcc(const CVcc&) = delete;
  CVcc& operator=(const CVcc&) = delete;

  // Zeroes the header; with a request, takes its id and, when it wanted a reply, sets kFlagKeepId.
  // A null header is a programming error (an assertion report).
  static void InitMessage(Message* header, const Message* request);
  // Clears the byte order, the flags, the type and the last three words.
  static void ClearMessage(Message* header);

  // Sends the header and, when header->payloadLength is not 0, that many bytes of payload (null
  // for none). A reply type other than 0 or a reply buffer makes it a question: it takes a reply
  // slot, and with a buffer it waits until the answer is in the buffer (0), the reply time-out
  // passes or the peer goes (-1, error 1), or the channel closes (0). Socket -1: the own socket of
  // a client channel; a server channel then fails with error 5. A failed send (error 3) counts
  // the connection as lost: it is shut down, so that no half frame is ever followed by another,
  // and the event handler is told. 0 on success, -1 with LastError set on failure.
  int32_t Send(Message* header, const void* payload, uint32_t expectedReplyType, Message* reply, int socket);
  // Client: the own socket is set and not lost. Server: the socket is one of the clients.
  bool IsConnected(int socket);
  int32_t LastError();

  void SetEventHandler(EventHandler handler, uintptr_t argument);
  void SetEventHandlerSuspended(bool suspended);

  // Client: connects to host:port (numeric IPv4 or IPv6). False with the reason in *why.
  [[nodiscard]] bool Connect(const char* host, uint16_t port, std::string* why);
  // Client: takes a connected stream socket as its own; the channel closes it.
  void Adopt(int socket);
  // Server: a connected client the channel may send to and receive from; the channel closes it.
  void AddClient(int socket);

  // The receiving side: reads the socket's frames (-1: the own socket) until the peer closes,
  // the stream breaks or the channel closes; answers go to the slots waiting for them. At the
  // end the connection counts as lost and every waiter on it is woken.
  void Receive(int socket);
  // Stops every wait and ends Receive: the sockets are shut down (not closed until destruction).
  void Close();

  // Answers that matched no waiting slot (late, or never asked for), dropped.
  int64_t DroppedAnswers();

 private:
  struct Slot {
    uint32_t expectedType = 0;
    Message* buffer = nullptr;
    int32_t id = 0;  // slot index + 1; 0: free
    int socket = -1;
    uint64_t sentNs = 0;
    uint64_t timeoutNs = 0;
    uint64_t serial = 0;          // which use of the slot this is; a waiter knows its own
    uint64_t answeredSerial = 0;  // the last use that an answer ended
  };
  struct Client {
    int socket;
    bool lost;
  };
  enum Check { kWaiting = 0, kAnswered = -2, kFailed = -1 };

  // With mutex_ held.
  bool ExpireReplySlots();
  int32_t FindFreeSlot();
  bool AllocReplySlot(Message* header, uint32_t expectedType, Message* reply, int socket, uint64_t* serial);
  void ReleaseReplySlot(int32_t index);
  Check CheckReply(const Message& header, uint64_t serial);
  bool ConnectedLocked(int socket) const;
  void MarkLost(int socket);
  int ResolveSocket(int socket) const;

  bool SendFramed(int socket, const Message& header, const void* payload);
  bool NotifyHandler(int32_t event);
  void StoreAnswer(int socket, const Message& answer);
  bool ReadExactly(int socket, void* bytes, size_t count);
  void ConfigureSocket(int socket) const;

  const Mode mode_;
  const Options options_;
  std::mutex sendMutex_;              // one frame on the wire at a time
  std::mutex mutex_;                  // the slots, the sockets' state, the last error
  std::condition_variable answered_;  // an answer stored, a connection lost, the channel closing
  std::vector<Slot> slots_;           // GUARDED_BY(mutex_)
  int32_t nextSearch_ = 0;            // GUARDED_BY(mutex_)
  int32_t slotsInUse_ = 0;            // GUARDED_BY(mutex_)
  int32_t idCounter_;                 // GUARDED_BY(mutex_)
  int32_t lastError_ = kErrorNone;    // GUARDED_BY(mutex_)
  bool closing_ = false;              // GUARDED_BY(mutex_)
  int ownSocket_ = -1;                // GUARDED_BY(mutex_)
  bool ownLost_ = false;              // GUARDED_BY(mutex_)
  std::vector<Client> clients_;       // GUARDED_BY(mutex_)
  int64_t droppedAnswers_ = 0;        // GUARDED_BY(mutex_)
  uint64_t serials_ = 0;              // GUARDED_BY(mutex_)

  std::mutex handlerMutex_;
  EventHandler handler_ = nullptr;  // GUARDED_BY(handlerMutex_)
  uintptr_t handlerArgument_ = 0;   // GUARDED_BY(handlerMutex_)
  std::atomic<int32_t> handlerSuspended_{0};
};

}  // namespace Corvanta::CommChannel
