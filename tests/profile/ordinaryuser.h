#pragma once
// File modes count only for an ordinary user: root may write a read-only
// file or folder. asOrdinaryUser runs a test's body as one: in this process
// when it is not root, else in a child that first hands `tree` to the user
// nobody and then drops to it. The child's failures fail the test.

#include <QString>

#include <functional>

namespace profiletest {

void asOrdinaryUser(const QString& tree, const std::function<void()>& body);

} // namespace profiletest
