#pragma once

#include <QString>

// The calls of the four card-reader libraries, as the program uses them. A library is
// loaded the first time a window opens a reader of its type, by its full path in the
// program's own folder (the libraries are installed beside the program). Types 0 and 2
// offer the same call names; each is resolved in its own library's handle.

namespace lectora {

// Type 0 ("MWIC_32") and type 2 ("SYIC_32").
struct MwicCalls
{
    int (*auto_init)(int port, long baud);
    int (*ic_exit)(int handle);
    int (*turn_on)(int handle);
    int (*get_status)(int handle, char *status);
    int (*csc_4442)(int handle, int length, const char *code);
    int (*wsc_4442)(int handle, int length, const char *code);
    int (*swr_4442)(int handle, int address, int length, const char *data);
    int (*srd_4442)(int handle, int address, int length, char *buffer);
};

// Type 1 ("icbala32").
struct IcbalaCalls
{
    int (*link_com)(int port);
    int (*unlink_com)(int port);
    int (*power_on)();
    int (*inq_status)(char *status);
    int (*sel_card)(int type);
    int (*sel_page)(int page);
    int (*chk_secret)(int zone, const char *code);
    int (*wr_card)(int mode, int page, int address, int length, const char *data);
    int (*rd_card)(int mode, int page, int address, int length, char *buffer);
    int (*sfset_secret)(const char *key, const char *area);
};

// Type 3 ("hnic32").
struct HnicCalls
{
    int (*com_select_port)(int port);
    int (*icc_power_off)(int port);
    int (*icc_power_on)(int handle);
    int (*icc_testcard)(int handle);
    int (*icc_password)(int handle, const char *code, int length);
    int (*ic_write)(int handle, const char *data, int address, int length);
    int (*ic_read)(int handle, char *buffer, int address, int length);
};

// The calls of the library of type 0 or 2, 1 and 3, loaded on first use; null with the
// loader's message (naming the library) in `error` when the library or a call is missing.
const MwicCalls *mwicCalls(int readerType, QString *error = nullptr);
const IcbalaCalls *icbalaCalls(QString *error = nullptr);
const HnicCalls *hnicCalls(QString *error = nullptr);

// The folder the libraries are loaded from: the program's own unless set (the test
// programs are built apart from the libraries).
QString cardReaderLibraryFolder();
void setCardReaderLibraryFolder(const QString &folder);

} // namespace lectora
