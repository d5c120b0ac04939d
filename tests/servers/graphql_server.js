// A GraphQL endpoint for the GraphQL client's tests, answered by graphql-js (Debian's
// node-graphql) over Node's http module. Usage: node graphql_server.js PORT OTHER_PORT
// Both ports serve the same paths; the second is another origin for redirects.
//   POST /graphql         graphql-js executes the request (introspection included)
//   POST /big-schema      introspection of a generated schema of 2,000 types
//   /error-null           200 {"data": null, "errors": [...]}
//   /error500             500 {"errors": [...]}
//   /notjson              200 text/plain, not JSON
//   /echo                 the received method, headers and body as JSON
//   /big                  about 10 MB of JSON
//   /slow?ms=N            answers after N ms (default 5000)
//   /redirect?port=P      307 to http://127.0.0.1:P/echo
//   GET /stats            {"graphql": requests on /graphql, "introspections": those asking __schema}
//   /graphql-counted      as /graphql, counted apart (GET /stats?of=counted), for a test that
//                         reads the counts while others use /graphql beside it
'use strict';
const http = require('http');
const { buildSchema, graphql } = require('graphql');

const sdl = `
"""An ISO-8601 time."""
scalar DateTime

"""Anything with an id."""
interface Node { id: ID! }

"""A user's part."""
enum Role { ADMIN EDITOR VIEWER }

"""The fields of a new user."""
input UserInput { name: String! role: Role = VIEWER tags: [String!] }

"""Someone who signs in."""
type User implements Node { id: ID! name: String! role: Role! createdAt: DateTime posts(first: Int, after: String): [Post!]! }

type Post implements Node { id: ID! title: String! author: User }

union SearchResult = User | Post

"""Entry points for reading."""
type Query {
  """Says hello."""
  hello(name: String): String!
  user(id: ID!): User
  users: [User!]!
  search(text: String!): [SearchResult!]!
  zebra: Int
}

type Mutation { createUser(input: UserInput!): User! deleteUser(id: ID!): Boolean! }
`;
const schema = buildSchema(sdl);
const alice = { __typename: 'User', id: '1', name: 'Alice', role: 'ADMIN', createdAt: '2024-05-01T13:45:07Z', posts: () => [] };
const root = {
  hello: ({ name }) => `Hello, ${name || 'world'}`,
  user: ({ id }) => (id === '1' ? alice : null),
  users: () => [alice],
  search: () => [alice, { __typename: 'Post', id: '2', title: 'It\'s "quoted"\nand broken', author: alice }],
  zebra: () => 1,
  createUser: ({ input }) => ({ __typename: 'User', id: '3', name: input.name, role: input.role, posts: () => [] }),
  deleteUser: () => true,
};

let bigSchema = null;
function generatedSchema() {
  if (bigSchema) return bigSchema;
  const parts = ['type Query { t0: T0 }'];
  for (let i = 0; i < 2000; i++)
    parts.push(`"""Type ${i}."""\ntype T${i} { id: ID! name(x: Int, y: String!): String! next: T${(i + 1) % 2000} list: [T${(i + 7) % 2000}!]! }`);
  bigSchema = buildSchema(parts.join('\n'));
  return bigSchema;
}

let bigBody = null;
function big() {
  if (bigBody) return bigBody;
  // At least 10 MiB of items; the length is summed as items are made (stringifying the growing
  // list each round took seconds and stalled every request beside it).
  const items = [];
  let length = 2; // the brackets
  for (let i = 0; items.length === 0 || length < 10 * 1024 * 1024;) {
    for (let k = 0; k < 1000; k++, i++) {
      const item = { id: i, name: `item ${i}`, price: i / 4, tags: ['a', 'b', 'c'], nested: { ok: i % 2 === 0, note: null } };
      length += JSON.stringify(item).length + (items.length > 0 ? 1 : 0);
      items.push(item);
    }
  }
  bigBody = JSON.stringify({ data: { items } });
  return bigBody;
}

const stats = { graphql: 0, introspections: 0 };
const countedStats = { graphql: 0, introspections: 0 };

function answer(res, status, type, body, headers = {}) {
  res.writeHead(status, Object.assign({ 'Content-Type': type }, headers));
  res.end(body);
}

function serve(otherPort) {
  return (req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const body = Buffer.concat(chunks).toString('utf8');
      const json = 'application/json; charset=utf-8';
      switch (url.pathname) {
        case '/graphql':
        case '/graphql-counted':
        case '/big-schema': {
          let request = {};
          try { request = JSON.parse(body || '{}'); } catch (e) { return answer(res, 400, json, JSON.stringify({ errors: [{ message: e.message }] })); }
          if (url.pathname !== '/big-schema') {
            const counts = url.pathname === '/graphql' ? stats : countedStats;
            counts.graphql++;
            if (String(request.query || '').includes('__schema')) counts.introspections++;
          }
          const result = await graphql({
            schema: url.pathname === '/big-schema' ? generatedSchema() : schema,
            source: String(request.query || ''),
            rootValue: root,
            variableValues: request.variables,
            operationName: request.operationName,
          });
          return answer(res, 200, json, JSON.stringify(result));
        }
        case '/error-null':
          return answer(res, 200, json, JSON.stringify({ data: null, errors: [{ message: 'Cannot query field "nope"' }] }));
        case '/error500':
          return answer(res, 500, json, JSON.stringify({ errors: [{ message: 'server exploded', path: ['hello'] }, 'plain text error', { code: 7, where: ['a', 'b'], note: 'x' }] }));
        case '/notjson':
          return answer(res, 200, 'text/plain; charset=utf-8', 'Bad gateway <html> – not JSON');
        case '/echo':
          return answer(res, 200, json, JSON.stringify({ method: req.method, headers: req.headers, body }));
        case '/big':
          return answer(res, 200, json, big());
        case '/slow':
          return setTimeout(() => answer(res, 200, json, '{"data":{"late":true}}'), Number(url.searchParams.get('ms') || 5000));
        case '/redirect':
          return answer(res, 307, 'text/plain', '', { Location: `http://127.0.0.1:${url.searchParams.get('port') || otherPort}/echo` });
        case '/stats':
          return answer(res, 200, json, JSON.stringify(url.searchParams.get('of') === 'counted' ? countedStats : stats));
        default:
          return answer(res, 404, 'text/plain', 'not found');
      }
    });
  };
}

const [port, other] = process.argv.slice(2).map(Number);
http.createServer(serve(other)).listen(port, '127.0.0.1');
http.createServer(serve(port)).listen(other, '127.0.0.1');
