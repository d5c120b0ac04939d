#pragma once
// The software SMC: answers the user client's key-information, read and write commands from a
// key store, with a non-zero result byte wherever the hardware refuses.
#include <memory>

#include "smc_transport.h"

class SoftSmcTransport : public SmcTransport {
public:
    explicit SoftSmcTransport(std::shared_ptr<SmcKeyStore> store);
    int open(std::string &name) override;
    int call(const SMCParamStruct &in, SMCParamStruct &out) override;

private:
    std::shared_ptr<SmcKeyStore> m_store;
    bool m_open = false;
};
