SET search_path = '';
COPY public.t (id, name) FROM stdin;
1	A\tb
2	\N
3
\.
COPY broken FROM stdin;
x
