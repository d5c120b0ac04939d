
CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body; SELECT E'\''; $$ unclosed;
\set x 1
COPY t (a) FROM stdin;
1
\.
