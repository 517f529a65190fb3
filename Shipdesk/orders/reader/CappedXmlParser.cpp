/*
 * Gives expat an allocator that charges each block to the parser whose call is running and fails
 * once that parser's cap would be passed. A Scope names the paying account on this thread for the
 * length of a call and then puts the previous one back. A header in front of each block records
 * who paid and how much, so growing or freeing it settles with that same account.
 */
#include "CappedXmlParser.h"

#include <cstdlib>
#include <cstring>

namespace sheet {
namespace {

// The account new blocks are charged to: the parser whose call is running
// on this thread. A block remembers its account, so it is given back to
// the right one.
thread_local CappedXmlParser::Account* t_account = nullptr;

struct alignas(std::max_align_t) BlockHeader {
  CappedXmlParser::Account* account;
  std::size_t size;
};

void* Place(void* raw, CappedXmlParser::Account* account, std::size_t size) {
  if (!raw) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->account = account;
  header->size = size;
  account->used += size;
  return header + 1;
}

void* Allocate(std::size_t size) {
  CappedXmlParser::Account* account = t_account;
  // Compared by subtraction so that a huge size cannot wrap: used stays at or below cap. With cap
  // 1000 and used 900, a request for 101 is refused. Without an account nothing is handed out.
  if (!account || size > account->cap - account->used) return nullptr;
  return Place(std::malloc(sizeof(BlockHeader) + size), account, size);
}

void Release(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  header->account->used -= header->size;
  std::free(header);
}

void* Reallocate(void* block, std::size_t size) {
  if (!block) return Allocate(size);
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  CappedXmlParser::Account* account = header->account;
  const std::size_t old = header->size;
  if (size > old && size - old > account->cap - account->used) return nullptr;
  void* raw = std::realloc(header, sizeof(BlockHeader) + size);
  if (!raw) return nullptr;
  // The old charge goes only once realloc has succeeded; on failure the old block is still valid
  // and still paid for.
  account->used -= old;
  return Place(raw, account, size);
}

const XML_Memory_Handling_Suite kCappedMemory = {Allocate, Reallocate, Release};

}  // namespace

CappedXmlParser::Scope::Scope(Account* account) : m_previous(t_account) { t_account = account; }
CappedXmlParser::Scope::~Scope() { t_account = m_previous; }

CappedXmlParser::CappedXmlParser(std::size_t cap, char separator) {
  m_account.cap = cap;
  const Scope scope(&m_account);
  const XML_Char separatorText[] = {separator, 0};
  m_parser = XML_ParserCreate_MM("UTF-8", &kCappedMemory, separatorText);
}

CappedXmlParser::~CappedXmlParser() {
  const Scope scope(&m_account);
  if (m_parser) XML_ParserFree(m_parser);
}

}  // namespace sheet
