#pragma once
// Which resolved addresses a link-preview fetch may connect to.

#include <sys/socket.h>

namespace tavrin::link_preview {

/// True for addresses on the public internet: false for loopback, private (10/8, 172.16/12,
/// 192.168/16), shared (100.64/10), link-local (169.254/16), documentation, benchmarking
/// (198.18/15), the 6to4 relay anycast, unspecified, multicast and reserved IPv4 addresses, also
/// when mapped into IPv6; for every IPv6 address outside global unicast 2000::/3 and for the
/// special-purpose blocks inside it (2001::/23, 2001:db8::/32, 2002::/16, 3fff::/20), so every
/// IPv6 form that carries an IPv4 address (IPv4-compatible and -translated, NAT64, 6to4, Teredo) is
/// refused; and for families other than IPv4 and IPv6.
bool is_public_address(const sockaddr* address);

/// True for 127/8, ::1 and IPv4 loopback mapped into IPv6.
bool is_loopback_address(const sockaddr* address);

}  // namespace tavrin::link_preview
