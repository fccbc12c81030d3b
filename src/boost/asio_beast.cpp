// Boost.Asio's and Boost.Beast's own compiled parts, built here once for every program
// instead of in each file that includes them (their separate-compilation mode).
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
