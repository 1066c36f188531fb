amt_add_test(shell_operator_prompt SOURCES tst_operatorprompt.cpp LIBS shell)
