#include "link_preview/address_policy.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tavrin::link_preview {
namespace {

struct Ipv4Range {
  std::uint32_t network;
  int bits;
};

// Everything that is not an ordinary public IPv4 destination: this network, private, shared (carrier
// NAT), loopback, link-local, protocol assignments, documentation, the 6to4 relay anycast (it tunnels to
// an address not checked here), benchmarking, multicast, reserved and broadcast.
constexpr std::array<Ipv4Range, 14> ipv4_refused{{
    {0x00000000, 8},   // 0.0.0.0/8
    {0x0A000000, 8},   // 10.0.0.0/8
    {0x64400000, 10},  // 100.64.0.0/10
    {0x7F000000, 8},   // 127.0.0.0/8
    {0xA9FE0000, 16},  // 169.254.0.0/16
    {0xAC100000, 12},  // 172.16.0.0/12
    {0xC0000000, 24},  // 192.0.0.0/24
    {0xC0000200, 24},  // 192.0.2.0/24
    {0xC0586300, 24},  // 192.88.99.0/24
    {0xC0A80000, 16},  // 192.168.0.0/16
    {0xC6120000, 15},  // 198.18.0.0/15
    {0xC6336400, 24},  // 198.51.100.0/24
    {0xCB007100, 24},  // 203.0.113.0/24
    {0xE0000000, 3},   // 224.0.0.0/4 multicast and 240.0.0.0/4 reserved, broadcast included
}};

bool public_ipv4(std::uint32_t a) {
  for (const auto& range : ipv4_refused) {
    if ((a >> (32 - range.bits)) == (range.network >> (32 - range.bits))) return false;
  }
  return true;
}

bool has_prefix(const in6_addr& address, std::initializer_list<unsigned char> bytes, int bits) {
  const unsigned char* b = address.s6_addr;
  int index = 0;
  for (unsigned char expected : bytes) {
    const int left = bits - index * 8;
    if (left <= 0) break;
    const unsigned char mask = left >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - left));
    if ((b[index] & mask) != (expected & mask)) return false;
    ++index;
  }
  return true;
}

// The IPv4 address in the last four bytes, for forms that carry one: mapped (::ffff:a.b.c.d).
bool mapped_ipv4(const in6_addr& address, std::uint32_t& out) {
  if (!has_prefix(address, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96)) return false;
  const unsigned char* b = address.s6_addr + 12;
  out = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  return true;
}

std::uint32_t ipv4_of(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// Public IPv6 destinations lie in the global unicast block 2000::/3; everything outside it is unspecified,
// loopback, IPv4-compatible or -translated, NAT64, discard-only, segment-routing, unique-local, link-local,
// site-local, multicast or unassigned. Inside it the special-purpose blocks are refused: the IETF protocol
// assignments 2001::/23 (Teredo, benchmarking, ORCHID and the rest), documentation 2001:db8::/32 and
// 3fff::/20, and 6to4 2002::/16. Forms that tunnel or translate to an IPv4 address are refused whole: the
// IPv4 host they reach is not the one checked here.
bool public_ipv6(const in6_addr& a) {
  if (!has_prefix(a, {0x20}, 3)) return false;
  return !(has_prefix(a, {0x20, 0x01, 0x00}, 23) ||
           has_prefix(a, {0x20, 0x01, 0x0d, 0xb8}, 32) ||
           has_prefix(a, {0x20, 0x02}, 16) ||
           has_prefix(a, {0x3f, 0xff, 0x00}, 20));
}

}  // namespace

bool is_public_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) return public_ipv4(ipv4_of(address));
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  if (std::uint32_t v4 = 0; mapped_ipv4(a, v4)) return public_ipv4(v4);
  return public_ipv6(a);
}

bool is_loopback_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) return (ipv4_of(address) >> 24) == 127;
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  if (std::uint32_t v4 = 0; mapped_ipv4(a, v4)) return (v4 >> 24) == 127;
  return IN6_IS_ADDR_LOOPBACK(&a);
}

}  // namespace tavrin::link_preview
