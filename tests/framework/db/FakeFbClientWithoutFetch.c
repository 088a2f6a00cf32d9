/* A stand-in for a client library that is not a Firebird client of the
   legacy API: it exports every function the program needs except
   isc_dsql_fetch. Nothing calls these; they only have to be found. */
void isc_attach_database(void) {}
void isc_detach_database(void) {}
void isc_start_transaction(void) {}
void isc_commit_transaction(void) {}
void isc_rollback_transaction(void) {}
void isc_dsql_allocate_statement(void) {}
void isc_dsql_prepare(void) {}
void isc_dsql_describe(void) {}
void isc_dsql_describe_bind(void) {}
void isc_dsql_execute(void) {}
void isc_dsql_execute2(void) {}
void isc_dsql_free_statement(void) {}
void isc_dsql_sql_info(void) {}
void isc_create_blob2(void) {}
void isc_open_blob2(void) {}
void isc_get_segment(void) {}
void isc_put_segment(void) {}
void isc_close_blob(void) {}
void isc_cancel_blob(void) {}
void fb_interpret(void) {}
void isc_sqlcode(void) {}
