#pragma once
// Which resolved addresses a link-preview fetch may connect to.

#include <sys/socket.h>

namespace tavrin::link_preview {

/// True for addresses on the public internet: false for loopback, private (10/8, 172.16/12,
/// 192.168/16, fc00::/7), shared (100.64/10), link-local (169.254/16, fe80::/10), site-local
/// (fec0::/10), documentation, benchmarking (198.18/15), unspecified, multicast and reserved
/// addresses, IPv4 ones also when mapped into IPv6, every IPv6 form that carries an IPv4 address
/// (IPv4-compatible, NAT64, 6to4, Teredo), and families other than IPv4 and IPv6.
bool is_public_address(const sockaddr* address);

/// True for 127/8, ::1 and IPv4 loopback mapped into IPv6.
bool is_loopback_address(const sockaddr* address);

}  // namespace tavrin::link_preview
