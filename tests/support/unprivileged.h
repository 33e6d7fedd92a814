#pragma once

#include <QtGlobal>

#include <sys/types.h>
#include <unistd.h>

namespace lectora::test {

// While it lives, files are opened as an account with no rights of its own ("nobody"),
// so that a file's mode or a folder of the superuser's stops a test run as root as it
// stops an operator. Run as any other account, the account is already bound by the modes
// and nothing changes. Effective ids only: the destructor takes the superuser back.
class AsAnotherUser
{
public:
    AsAnotherUser()
        : m_root(::geteuid() == 0)
    {
        if (m_root && (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0))
            qFatal("cannot take the place of another account");
    }
    ~AsAnotherUser()
    {
        if (m_root) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

    // False when the test runs as an account that cannot take another's place.
    bool changed() const { return m_root; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_root;
};

} // namespace lectora::test
