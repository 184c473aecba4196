#include "link_preview/address_policy.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace tavrin::link_preview {
namespace {

bool public_ipv4(std::uint32_t a) {
  auto in = [a](std::uint32_t network, int bits) { return (a >> (32 - bits)) == (network >> (32 - bits)); };
  return !(in(0x00000000, 8) || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16) ||
           in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xE0000000, 4) || in(0xF0000000, 4));
}

// The IPv4 address inside an IPv4-mapped IPv6 address (::ffff:a.b.c.d), if it is one.
bool mapped_ipv4(const in6_addr& address, std::uint32_t& out) {
  static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(address.s6_addr, prefix, sizeof prefix) != 0) return false;
  const unsigned char* b = address.s6_addr + 12;
  out = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  return true;
}

std::uint32_t ipv4_of(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

bool is_public_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) return public_ipv4(ipv4_of(address));
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  if (std::uint32_t v4 = 0; mapped_ipv4(a, v4)) return public_ipv4(v4);
  const unsigned char* b = a.s6_addr;
  if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_MULTICAST(&a)) return false;
  if ((b[0] & 0xfe) == 0xfc) return false;                   // unique local, fc00::/7
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return false;   // link-local, fe80::/10
  return true;
}

bool is_loopback_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) return (ipv4_of(address) >> 24) == 127;
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  if (std::uint32_t v4 = 0; mapped_ipv4(a, v4)) return (v4 >> 24) == 127;
  return IN6_IS_ADDR_LOOPBACK(&a);
}

}  // namespace tavrin::link_preview
