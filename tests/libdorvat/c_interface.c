/* The interface used from C: the header compiles as C and the calls that need no service work. */
#include "dorvat.h"

#include <stdlib.h>
#include <string.h>

int dorvat_c_interface_check(void) {
    int failures = 0;
    ejelentes_info* info = get_ejelentes_info("https://127.0.0.1:9", "u", "p");
    char* v = verzio();
    t_csatolmany_lista* list;
    leiras_response* zero;
    get_user_kassza_response* kassza;

    set_timeouts(0, 0); /* the defaults */
    failures += strcmp(v, "5.00") != 0;
    free(v);
    failures += set_proxy_info(info, "proxy:8080", NULL, NULL) != info;
    failures += info->proxy_felhasznalo != NULL;

    kassza = get_user_kassza(info); /* not logged in: nothing is sent */
    failures += kassza->hibakod != DORVAT_E_NOT_LOGGED_IN;
    free_get_user_kassza_response(kassza);

    zero = leiras(info, 0);
    failures += zero->hibakod != DORVAT_E_ZERO_IDENTIFIER;
    free_leiras(zero);

    list = convert_jelentes_elemek(NULL);
    failures += list != NULL;
    free_leiras((leiras_response*)list);
    free_ejelentes_info(info);
    return failures;
}
