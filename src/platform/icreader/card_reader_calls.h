#pragma once

// The calls of the four card-reader libraries, as the program uses them. Types 0 and 2
// offer the same call names, so every call is bound to its library's version node;
// include this header in one source file only.

extern "C" {

// Type 0 ("MWIC_32") and type 2 ("SYIC_32").
int lectora_mwic_auto_init(int port, long baud);
int lectora_mwic_ic_exit(int handle);
int lectora_mwic_turn_on(int handle);
int lectora_mwic_get_status(int handle, char *status);
int lectora_mwic_csc_4442(int handle, int length, const char *code);
int lectora_mwic_wsc_4442(int handle, int length, const char *code);
int lectora_mwic_swr_4442(int handle, int address, int length, const char *data);
int lectora_mwic_srd_4442(int handle, int address, int length, char *buffer);

int lectora_syic_auto_init(int port, long baud);
int lectora_syic_ic_exit(int handle);
int lectora_syic_turn_on(int handle);
int lectora_syic_get_status(int handle, char *status);
int lectora_syic_csc_4442(int handle, int length, const char *code);
int lectora_syic_wsc_4442(int handle, int length, const char *code);
int lectora_syic_swr_4442(int handle, int address, int length, const char *data);
int lectora_syic_srd_4442(int handle, int address, int length, char *buffer);

// Type 1 ("icbala32").
int lectora_icbala_link_com(int port);
int lectora_icbala_unlink_com(int port);
int lectora_icbala_power_on();
int lectora_icbala_inq_status(char *status);
int lectora_icbala_sel_card(int type);
int lectora_icbala_sel_page(int page);
int lectora_icbala_chk_secret(int zone, const char *code);
int lectora_icbala_wr_card(int mode, int page, int address, int length, const char *data);
int lectora_icbala_rd_card(int mode, int page, int address, int length, char *buffer);
int lectora_icbala_sfset_secret(const char *key, const char *area);

// Type 3 ("hnic32").
int lectora_hnic_com_select_port(int port);
int lectora_hnic_icc_power_off(int port);
int lectora_hnic_icc_power_on(int handle);
int lectora_hnic_icc_testcard(int handle);
int lectora_hnic_icc_password(int handle, const char *code, int length);
int lectora_hnic_ic_write(int handle, const char *data, int address, int length);
int lectora_hnic_ic_read(int handle, char *buffer, int address, int length);

} // extern "C"

#define LECTORA_IC_CALL(alias, name, library) __asm__(".symver " #alias ", " #name "@" #library)

LECTORA_IC_CALL(lectora_mwic_auto_init, auto_init, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_ic_exit, ic_exit, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_turn_on, turn_on, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_get_status, get_status, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_csc_4442, csc_4442, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_wsc_4442, wsc_4442, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_swr_4442, swr_4442, MWIC_32);
LECTORA_IC_CALL(lectora_mwic_srd_4442, srd_4442, MWIC_32);

LECTORA_IC_CALL(lectora_syic_auto_init, auto_init, SYIC_32);
LECTORA_IC_CALL(lectora_syic_ic_exit, ic_exit, SYIC_32);
LECTORA_IC_CALL(lectora_syic_turn_on, turn_on, SYIC_32);
LECTORA_IC_CALL(lectora_syic_get_status, get_status, SYIC_32);
LECTORA_IC_CALL(lectora_syic_csc_4442, csc_4442, SYIC_32);
LECTORA_IC_CALL(lectora_syic_wsc_4442, wsc_4442, SYIC_32);
LECTORA_IC_CALL(lectora_syic_swr_4442, swr_4442, SYIC_32);
LECTORA_IC_CALL(lectora_syic_srd_4442, srd_4442, SYIC_32);

LECTORA_IC_CALL(lectora_icbala_link_com, link_com, icbala32);
LECTORA_IC_CALL(lectora_icbala_unlink_com, unlink_com, icbala32);
LECTORA_IC_CALL(lectora_icbala_power_on, power_on, icbala32);
LECTORA_IC_CALL(lectora_icbala_inq_status, inq_status, icbala32);
LECTORA_IC_CALL(lectora_icbala_sel_card, sel_card, icbala32);
LECTORA_IC_CALL(lectora_icbala_sel_page, sel_page, icbala32);
LECTORA_IC_CALL(lectora_icbala_chk_secret, chk_secret, icbala32);
LECTORA_IC_CALL(lectora_icbala_wr_card, wr_card, icbala32);
LECTORA_IC_CALL(lectora_icbala_rd_card, rd_card, icbala32);
LECTORA_IC_CALL(lectora_icbala_sfset_secret, sfset_secret, icbala32);

LECTORA_IC_CALL(lectora_hnic_com_select_port, com_select_port, hnic32);
LECTORA_IC_CALL(lectora_hnic_icc_power_off, icc_power_off, hnic32);
LECTORA_IC_CALL(lectora_hnic_icc_power_on, icc_power_on, hnic32);
LECTORA_IC_CALL(lectora_hnic_icc_testcard, icc_testcard, hnic32);
LECTORA_IC_CALL(lectora_hnic_icc_password, icc_password, hnic32);
LECTORA_IC_CALL(lectora_hnic_ic_write, ic_write, hnic32);
LECTORA_IC_CALL(lectora_hnic_ic_read, ic_read, hnic32);
